// velapi_library.cpp - finding the bridge library and its functions.
#include "velapi_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace rvz99 {

// Only stores the path; nothing is loaded until the first bridge call.
VelapiLibrary::VelapiLibrary(QString path) : path_(std::move(path)) {}

QFunctionPointer VelapiLibrary::resolve(const char* name) {
    // A failed load leaves this false, so the next call searches again. Once loaded, the library
    // stays and later names skip the search.
    if (!library_.isLoaded()) {
        QString file = path_;
        // A path given by the caller is used alone, with no fall back to the other places.
        if (file.isEmpty()) {
            const QString folder = QCoreApplication::applicationDirPath();
            const QString beside = folder + QStringLiteral("/libvelapi.so");
            const QString installed = QDir::cleanPath(folder + QStringLiteral("/" RVZ99_INSTALLED_VELAPI));
            if (QFileInfo::exists(beside)) file = beside;
            else if (QFileInfo::exists(installed)) file = installed;
            else file = QStringLiteral("velapi");
        }
        library_.setFileName(file);
        // Without the throw, the failure would surface only as an unresolved name below.
        if (!library_.load()) throw BindingError(library_.errorString().toStdString());
    }
    const QFunctionPointer function = library_.resolve(name);
    if (!function) throw BindingError(library_.errorString().toStdString());
    return function;
}

void VelapiLibrary::notify(const char* function, const char* text, int mode) const {
    // The variable is read once, at the first notify; changing it later has no effect.
    static const bool trace = !qEnvironmentVariableIsEmpty("RVZ99_TRACE");
    if (trace) std::fprintf(stderr, "rvz99: %s(\"%s\", %d)\n", function, text ? text : "", mode);
    if (observer) observer(BridgeCall{function, QByteArray(text ? text : ""), mode});
}

int VelapiLibrary::velInit(const char* filename) {
    // Binding comes before notify, so a call that cannot be made is neither traced nor observed.
    // If resolve throws, the pointer stays null and the next call tries again.
    if (!velInit_) velInit_ = reinterpret_cast<decltype(velInit_)>(resolve("velInit"));
    notify("velInit", filename, 0);
    return velInit_(filename);
}

int VelapiLibrary::kxtEval(const char* text, char* out) {
    if (!kxtEval_) kxtEval_ = reinterpret_cast<decltype(kxtEval_)>(resolve("kxtEval"));
    notify("kxtEval", text, 0);
    return kxtEval_(text, out);
}

int VelapiLibrary::kxtList(const char* text, char* out, int mode) {
    if (!kxtList_) kxtList_ = reinterpret_cast<decltype(kxtList_)>(resolve("kxtList"));
    notify("kxtList", text, mode);
    return kxtList_(text, out, mode);
}

}  // namespace rvz99
