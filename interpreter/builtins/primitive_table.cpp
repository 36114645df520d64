// primitive_table.cpp - registering a module's table of primitives.
#include "builtins/primitive_table.h"

#include <string>
#include <unordered_map>

namespace kx {
namespace {

struct Registered {
    Subr routine;
    ArgCount args;
};

// By name, as the rows are the same at every start-up.
std::unordered_map<std::string, Registered>& registered_rows() {
    static std::unordered_map<std::string, Registered> rows;
    return rows;
}

}  // namespace

void register_rows(const PrimitiveRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        define_primitive(rows[i].name, rows[i].routine);
        if (rows[i].binds != BinderShape::None) declare_binder(intern(rows[i].name), rows[i].binds);
        registered_rows()[rows[i].name] = Registered{rows[i].routine, rows[i].args};
    }
}

const ArgCount* primitive_arg_count(const char* name, Subr routine) {
    auto it = registered_rows().find(name);
    if (it == registered_rows().end() || it->second.routine != routine) return nullptr;
    return &it->second.args;
}

}  // namespace kx
