// primitive_table.cpp - registering a module's table of primitives.
#include "builtins/primitive_table.h"

namespace kx {

void register_rows(const PrimitiveRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        define_primitive(rows[i].name, rows[i].routine);
        if (rows[i].binds != BinderShape::None) declare_binder(intern(rows[i].name), rows[i].binds);
    }
}

}  // namespace kx
