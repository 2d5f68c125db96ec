#pragma once
// The three mark images of the folder table, 16 x 16 on a transparent background: 0 blank
// (not tested), 1 a green badge reading "OK" (within the size limit), 2 a red badge reading
// "Over" (over the limit). At scale 1 they are drawn pixel by pixel; at other scales the same
// badge is drawn as shapes on that scale's pixels, so that it stays sharp.
#include <QImage>

namespace ui {

// A new ARGB32 image of the mark, 16 x 16 logical pixels at the device pixel ratio `scale`;
// an unknown mark gives the blank one.
QImage MarkImage(int mark, qreal scale = 1.0);

}  // namespace ui
