#include "platform/DisplayName.h"

namespace platform {

QByteArray ControlsAsQuestionMarks(QByteArray name)
{
    ControlsAsQuestionMarksInPlace(std::span<char>(name.data(), static_cast<size_t>(name.size())));
    return name;
}

void ControlsAsQuestionMarksInPlace(std::span<char> bytes)
{
    for (char& c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
}

QString NameForMessage(const QByteArray& name) { return QString::fromUtf8(ControlsAsQuestionMarks(name)); }

}  // namespace platform
