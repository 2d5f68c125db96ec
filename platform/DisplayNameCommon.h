#pragma once
// What platform/DisplayName's twins and its common part give each other.
#include "platform/DisplayName.h"

namespace platform {

// The whole of `bytes` as UTF-8; false when any sequence is not UTF-8. A leading byte-order
// mark is a character of the name like any other.
bool DecodeUtf8(QByteArrayView bytes, QString& text);

// `bytes` decoded as DisplayText describes, before the hidden controls are replaced.
QString DecodedText(QByteArrayView bytes);

// Text a program wrote in the Windows ANSI code page (see TextFromFileBytes) as UTF-8; false
// when a byte does not decode.
bool FromAnsiCodePage(QByteArrayView bytes, QByteArray& utf8);

}  // namespace platform
