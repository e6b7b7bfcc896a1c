#include "link/command_names.h"

#include <string_view>

#include "link/answer_handlers.h"

namespace TrackerApi {
namespace {

struct NamedCode {
    CommandCode code;
    std::string_view name;
};

// The command rows of the handler table carry the command's own name; the packet kinds are
// left out.
#define MORVANE_NAME_DataType(selector)
#define MORVANE_NAME_CommandCode(selector) {CommandCode::selector, #selector},
#define MORVANE_NAME_ROW(handler, kind, selector, ...) MORVANE_NAME_##kind(selector)
constexpr NamedCode kCommandNames[] = {MORVANE_ANSWER_HANDLERS(MORVANE_NAME_ROW)};
#undef MORVANE_NAME_ROW
#undef MORVANE_NAME_CommandCode
#undef MORVANE_NAME_DataType

}  // namespace

std::string CommandName(CommandCode command) {
    for (const NamedCode& row : kCommandNames) {
        if (row.code == command) {
            return std::string(row.name);
        }
    }
    return "command " + std::to_string(static_cast<int>(command));
}

}  // namespace TrackerApi
