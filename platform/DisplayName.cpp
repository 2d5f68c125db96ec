#include "platform/DisplayName.h"

namespace platform {

QByteArray ControlsAsQuestionMarks(QByteArray name)
{
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            c = '?';
    }
    return name;
}

QString NameForMessage(const QByteArray& name) { return QString::fromUtf8(ControlsAsQuestionMarks(name)); }

}  // namespace platform
