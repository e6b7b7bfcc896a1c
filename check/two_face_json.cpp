#include "check/two_face_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace check::two_face {
namespace {

std::string Number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

class Object {
  public:
    explicit Object(int indent) : m_indent(indent) {}
    Object& Add(std::string_view key, const std::string& json) {
        m_text += (m_text.empty() ? "{\n" : ",\n") + std::string(m_indent + 2, ' ') + Quoted(key) +
                  ": " + json;
        return *this;
    }
    std::string Text() const { return m_text + "\n" + std::string(m_indent, ' ') + "}"; }

  private:
    int m_indent;
    std::string m_text;
};

void AddEstimate(Object& object, std::string_view key, const std::optional<Estimate>& e) {
    object.Add(key, e ? Number(e->value) : "null");
    object.Add(std::string(key) + "_uncertainty", e ? Number(e->uncertainty) : "null");
}

}  // namespace

std::string JudgementJson(const Result& result) {
    Object root(0);
    root.Add("kind", Quoted(kKind))
        .Add("decision", Quoted(DecisionText(result.decision)))
        .Add("rule", Quoted(RuleText(result.settings.rule)))
        .Add("coverage_factor", Number(result.settings.coverageFactor))
        .Add("tolerance_a", Number(result.settings.toleranceAMm))
        .Add("tolerance_b", Number(result.settings.toleranceBMmPerM));
    std::string targets = "[";
    for (const TargetResult& t : result.targets) {
        Object target(4);
        target.Add("target", Quoted(t.target))
            .Add("distance", Number(t.front.distance))
            .Add("zenith", Number(t.front.v))
            .Add("two_face_error", Number(t.twoFaceError))
            .Add("horizontal", Number(t.horizontal))
            .Add("vertical", Number(t.vertical))
            .Add("radial", Number(t.radial))
            .Add("standard_uncertainty", Number(t.standardUncertainty))
            .Add("expanded_uncertainty", Number(t.expandedUncertainty))
            .Add("tolerance", Number(t.tolerance))
            .Add("decision", Quoted(DecisionText(t.decision)));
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
    root.Add("dominant", split ? Quoted(split->dominant) : "null");
    root.Add("no_split_reason", split ? "null" : Quoted(result.noSplitReason));
    return root.Text() + "\n";
}

}  // namespace check::two_face
