#pragma once
// The fixed texts of a result list, shared by the list's writer and by the comparison that
// reads lists back: the measure's name at the end of the title line, and the column line.
#include <QByteArray>

namespace ui {

inline QByteArray MeasureName(bool sizeModeOnDisk)
{
    return sizeModeOnDisk ? QByteArrayLiteral("ディスク上のサイズ") : QByteArrayLiteral("ファイルサイズ");
}

// What follows the date-and-time text on a result list's title line.
inline QByteArray TitleMeasureText(bool sizeModeOnDisk)
{
    return " 【 " + MeasureName(sizeModeOnDisk) + " 】";
}

inline QByteArray ResultListColumnLine()
{
    return QByteArrayLiteral("Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath");
}

}  // namespace ui
