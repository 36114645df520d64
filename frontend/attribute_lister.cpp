// attribute_lister.cpp - the attribute loop of the load.
#include "attribute_lister.h"

#include "error_trap.h"

namespace rvz99 {

void listAttributes(AttributeLister& lister, ResultBuffer& buffer,
                    const std::function<void()>& clear, const std::function<void(const QString&)>& add) {
    static constexpr char kAttributes[] = "(ffsAtts t)";
    int status = 0;  // what a skipped call leaves, as an unset status would be
    bool callable = trapped("the first attribute", [&] {
        status = lister.ExportDLL_List(kAttributes, buffer.data(), VEL_FIRST);
    });
    // A failed evaluation leaves the buffer holding the text of an earlier
    // call, which is no attribute: it ends the list as 5 does.
    const bool failed = status == VEL_FAILED;
    status &= 0xFFFF;
    trapped("clearing the attribute list", clear);
    for (int added = 0; status != VEL_NO_ELEMENT && !failed && callable && added < kMaxAttributes; ++added) {
        trapped("adding an attribute", [&] { add(buffer.text()); });
        callable = trapped("the next attribute", [&] {
            status = lister.ExportDLL_List(kAttributes, buffer.data(), VEL_NEXT) & 0xFFFF;
        });
    }
}

}  // namespace rvz99
