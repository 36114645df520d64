// attribute_lister.h - the attribute lister ExportDLL_List and the load's
// loop over the attributes it gives. The lister is served by the bridge's
// kxtList, whose protocol is the same: mode 3 the first element, mode 4 the
// next, status 5 no element (any more).
#ifndef RVZ99_ATTRIBUTE_LISTER_H
#define RVZ99_ATTRIBUTE_LISTER_H

#include <QString>
#include <functional>

#include "result_buffer.h"
#include "velapi_library.h"

namespace rvz99 {

class AttributeLister {
public:
    explicit AttributeLister(VelapiLibrary& library) : library_(library) {}
    // Bound by name at its first call, as the bridge's functions are.
    int ExportDLL_List(const char* text, char* out, int mode) { return library_.kxtList(text, out, mode); }

private:
    VelapiLibrary& library_;
};

// A loop that never sees 5 stops after this many attributes.
inline constexpr int kMaxAttributes = 1024;

// The load's steps from the first lister call: call it on "(ffsAtts t)" in
// mode 3, clear the list, then while the status (its low 16 bits) is not 5
// add the buffer's text and call again in mode 4. A call that cannot be made,
// or a first call whose evaluation failed, ends the loop, which otherwise
// would never end or would list an earlier call's text.
void listAttributes(AttributeLister& lister, ResultBuffer& buffer,
                    const std::function<void()>& clear, const std::function<void(const QString&)>& add);

}  // namespace rvz99

#endif
