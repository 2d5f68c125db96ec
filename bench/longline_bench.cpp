// longline_bench [MEGABYTES...]
//
// Opens a text of one line without blanks of each size (1 and 50 MB by default) in a report
// viewer of 800 x 600 on the offscreen platform, then presses Ctrl+End and PageUp in its text,
// and prints the wall time of each step: the text handed over (index and tab stops), the first
// paint, Ctrl+End with its paint, PageUp with its paint. Then the same for a 1 MB folder name
// in a tab-separated row between ordinary rows, as a comparison list may hold one.
#include "bench/timing.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <vector>

namespace {

using bench::Seconds;

void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    widget->repaint();
}

void Measure(const char* what, const QByteArray& text)
{
    ui::TForm2 viewer;
    viewer.resize(800, 600);
    viewer.show();
    ui::LineView* view = viewer.RichEdit1;
    const double open = Seconds([&] { viewer.setTextBytes(text); });
    const double paint = Seconds([&] { view->viewport()->repaint(); });
    const double end = Seconds([&] { Press(view, Qt::Key_End, Qt::ControlModifier); });
    const double pageUp = Seconds([&] { Press(view, Qt::Key_PageUp); });
    std::printf("%-28s open %8.3f s  paint %8.3f s  Ctrl+End %8.3f s  PageUp %8.3f s\n", what, open, paint,
                end, pageUp);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {1, 50};
    constexpr qsizetype kMegabyte = qsizetype{1024} * 1024;
    for (const int megabytes : sizes) {
        const QByteArray label = QByteArray::number(megabytes) + " MB line";
        Measure(label.constData(), QByteArray(megabytes * kMegabyte, 'x') + "\r\n");
    }
    const QByteArray row = "[ OK (100MB)]\tshort\t1\t0.0\t0.00\t0.000\t1\t/a/short\r\n";
    Measure("1 MB name in a list", row + "[Over(100MB)]\t" + QByteArray(kMegabyte, 'n') +
                                       "\t1\t0.0\t0.00\t0.000\t1\t/a/" + QByteArray(kMegabyte, 'n') + "\r\n" +
                                       row);
    return 0;
}
