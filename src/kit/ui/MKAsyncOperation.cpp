/*
 * Runs a subclass's work inside a catch-all guard while flagging it as working, logs any escaping
 * exception under the operation's demangled class name, and then hands the result to the
 * completion hook.
 */
#include "MKAsyncOperation.h"

#include "MKMemory.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

QString className(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // When demangling fails (nonzero status) or returns null, the raw type name is used instead;
    // the unique_ptr frees the buffer that __cxa_demangle allocates.
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

} // namespace

void MKAsyncOperation::run() {
    m_working = true;
    bool success = false;
    const auto context = [this] {
        return QStringLiteral("Operation %1 failed").arg(className(typeid(*this)));
    };
    try {
        success = performOperation();
    } catch (const std::exception& exception) {
        LogException(exception, context());
        success = false;
    } catch (...) {
        LogException(QStringLiteral("unknown exception"), context());
        success = false;
    }
    // This is cleared before the hook, so operationFinished already sees isFinished true.
    m_working = false;
    operationFinished(success);
}
