// result_buffer.h - a text buffer of fixed length that the libraries write
// their results into; the result is the text up to the first zero byte.
#ifndef RVZ99_RESULT_BUFFER_H
#define RVZ99_RESULT_BUFFER_H

#include <velapi.h>

#include <QString>
#include <array>
#include <cstring>

namespace rvz99 {

class ResultBuffer {
public:
    ResultBuffer() { bytes_.fill(0); }
    char* data() { return bytes_.data(); }
    // The libraries' texts are UTF-8, as the model's data is.
    QString text() const { return QString::fromUtf8(bytes_.data(), static_cast<qsizetype>(strnlen(bytes_.data(), bytes_.size()))); }

private:
    std::array<char, VEL_TEXT_SIZE> bytes_;
};

}  // namespace rvz99

#endif
