// velapi_library.h - the bridge library velapi, bound by name at the first
// call of each of its functions, so that the window comes up even when the
// library is missing. A call that cannot be made throws BindingError, which
// the handlers' error trap skips.
#ifndef RVZ99_VELAPI_LIBRARY_H
#define RVZ99_VELAPI_LIBRARY_H

#include <velapi.h>

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <functional>
#include <stdexcept>

namespace rvz99 {

struct BindingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One call into the library, as an observer sees it before it is made.
struct BridgeCall {
    const char* function;
    QByteArray text;
    int mode;  // kxtList only
};

class VelapiLibrary {
public:
    // An empty path looks for libvelapi.so beside the program (the build
    // folder), then in the installed library folder next to the program's
    // (../lib/libvelapi.so.0 for the usual layout), then lets the dynamic
    // loader search its library path.
    explicit VelapiLibrary(QString path = {});

    int velInit(const char* filename);
    int kxtEval(const char* text, char* out);
    int kxtList(const char* text, char* out, int mode);

    // Sees every call (for the tests); RVZ99_TRACE=1 also writes each on standard error.
    std::function<void(const BridgeCall&)> observer;

private:
    QFunctionPointer resolve(const char* name);
    void notify(const char* function, const char* text, int mode) const;

    QString path_;
    QLibrary library_;
    decltype(&::velInit) velInit_ = nullptr;
    decltype(&::kxtEval) kxtEval_ = nullptr;
    decltype(&::kxtList) kxtList_ = nullptr;
};

}  // namespace rvz99

#endif
