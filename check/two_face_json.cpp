#include "check/two_face_json.h"

#include <optional>
#include <string_view>

#include "check/json_text.h"

namespace check::two_face {
namespace {

class Object {
  public:
    explicit Object(int indent) : m_indent(indent) {}
    Object& Add(std::string_view key, const std::string& json) {
        m_text += (m_text.empty() ? "{\n" : ",\n") + std::string(m_indent + 2, ' ') +
                  JsonString(key) + ": " + json;
        return *this;
    }
    std::string Text() const { return m_text + "\n" + std::string(m_indent, ' ') + "}"; }

  private:
    int m_indent;
    std::string m_text;
};

void AddEstimate(Object& object, std::string_view key, const std::optional<Estimate>& e) {
    object.Add(key, e ? JsonNumber(e->value) : "null");
    object.Add(std::string(key) + "_uncertainty", e ? JsonNumber(e->uncertainty) : "null");
}

}  // namespace

std::string JudgementJson(const Result& result) {
    Object root(0);
    root.Add("kind", JsonString(kKind))
        .Add("decision", JsonString(DecisionText(result.decision)))
        .Add("rule", JsonString(RuleText(result.settings.rule)))
        .Add("coverage_factor", JsonNumber(result.settings.coverageFactor))
        .Add("tolerance_a", JsonNumber(result.settings.toleranceAMm))
        .Add("tolerance_b", JsonNumber(result.settings.toleranceBMmPerM));
    std::string targets = "[";
    for (const TargetResult& t : result.targets) {
        Object target(4);
        target.Add("target", JsonString(t.target))
            .Add("distance", JsonNumber(t.front.distance))
            .Add("zenith", JsonNumber(t.front.v))
            .Add("two_face_error", JsonNumber(t.twoFaceError))
            .Add("horizontal", JsonNumber(t.horizontal))
            .Add("vertical", JsonNumber(t.vertical))
            .Add("radial", JsonNumber(t.radial))
            .Add("standard_uncertainty", JsonNumber(t.standardUncertainty))
            .Add("expanded_uncertainty", JsonNumber(t.expandedUncertainty))
            .Add("tolerance", JsonNumber(t.tolerance))
            .Add("decision", JsonString(DecisionText(t.decision)));
        targets += (targets.size() > 1 ? ",\n    " : "\n    ") + target.Text();
    }
    root.Add("targets", targets + (result.targets.empty() ? "]" : "\n  ]"));
    const auto& split = result.split;
    AddEstimate(root, "beam_offset",
                split ? std::optional<Estimate>(split->beamOffset) : std::nullopt);
    AddEstimate(root, "transit_tilt",
                split ? std::optional<Estimate>(split->transitTilt) : std::nullopt);
    AddEstimate(root, "vertical_index",
                split ? std::optional<Estimate>(split->verticalIndex) : std::nullopt);
    root.Add("dominant", split ? JsonString(split->dominant) : "null");
    root.Add("no_split_reason", split ? "null" : JsonString(result.noSplitReason));
    return root.Text() + "\n";
}

}  // namespace check::two_face
