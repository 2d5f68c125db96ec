#pragma once
// The three mark images of the folder table, 16 x 16 on a transparent background, drawn
// pixel by pixel: 0 blank (not tested), 1 a green badge reading "OK" (within the size limit),
// 2 a red badge reading "Over" (over the limit).
#include <QImage>

namespace ui {

// A new ARGB32 image of the mark; an unknown mark gives the blank one.
QImage MarkImage(int mark);

}  // namespace ui
