#pragma once
// A read-only view of a text held as bytes, lines ended by LF (a CR before it is dropped),
// that lays out only the lines on screen. A report of a million lines opens as fast as one
// of ten: the text is indexed once by its line ends, and a line is decoded (DisplayText) and
// laid out only when it is drawn, selected or hit by the mouse.
//
// Long lines wrap at the view's width, anywhere when there is no blank. The vertical scroll
// bar counts logical lines; a line taller than the view still scrolls by its display lines
// (arrow keys, the wheel, a drag past the edge). The user selects with the mouse (drag,
// Shift+click, double click for a word); keys scroll, as in a read-only text control: there
// is no visible caret. The view owns nothing but a shared copy of the bytes and its layouts.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <compare>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace ui {

// A place in the text: the line and a position in that line's display text.
struct TextPosition {
    qsizetype line = 0;
    int column = 0;
    auto operator<=>(const TextPosition&) const = default;
};

class LineView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Room around the text, as a text document leaves it; wrapping depends on it.
    static constexpr int kTextMargin = 4;

    explicit LineView(QWidget* parent = nullptr);
    ~LineView() override;

    // Replaces the text (shared, not copied); nothing selected, the view at the top.
    void setText(const QByteArray& bytes);
    void clear();
    bool isEmpty() const { return bytes_.isEmpty(); }

    // Lines are what lies between line ends; a text ending with a line end has an empty last
    // line, as a text control shows it.
    qsizetype lineCount() const { return static_cast<qsizetype>(starts_.size()); }
    QByteArrayView lineBytes(qsizetype line) const;
    QString lineText(qsizetype line) const;
    // The whole display text, lines joined by '\n'.
    QString plainText() const;

    void setTabStopDistance(qreal distance);
    qreal tabStopDistance() const { return tabStop_; }

    bool hasSelection() const { return anchor_ != caret_; }
    // The selected display text, lines separated by CR LF.
    QString selectedText() const;
    TextPosition caret() const { return caret_; }
    void select(TextPosition anchor, TextPosition caret);
    void selectAll();
    void clearSelection();

    // The first display line of the text at the view's current width: the first line up to
    // its first wrap (the whole line while the view has no width yet).
    QString firstDisplayLine() const;

    // The top of the view: a line, and the display line within it.
    struct Top {
        qsizetype line = 0;
        int subLine = 0;
        auto operator<=>(const Top&) const = default;
    };
    Top top() const { return top_; }
    void scrollToStart();
    void scrollToEnd();
    // Moves the view by display lines, down for positive counts; stops at either end.
    void scrollByDisplayLines(int count);
    // The line under a point of the viewport, and the position in it.
    TextPosition positionAt(QPoint point) const;

    // A line laid out at the view's width. The reference holds until the next call.
    const QTextLayout& lineLayout(qsizetype line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int pageLines() const;
    qreal textWidth() const;
    void forgetLayouts();
    void updateScrollRange();
    Top lastTop() const;
    void setTop(Top top);
    void onScrollBarMoved(int value);
    void dragTo(QPoint point);
    void autoScroll();
    void selectWordAt(TextPosition position);

    QByteArray bytes_;
    std::vector<qsizetype> starts_;  // where each line begins in bytes_
    qreal tabStop_ = 80;
    Top top_;
    TextPosition anchor_;
    TextPosition caret_;
    bool selecting_ = false;
    bool settingScrollBar_ = false;
    QPoint dragPoint_;
    QTimer dragTimer_;
    int wheelRest_ = 0;                // parts of a wheel notch not yet scrolled
    mutable std::optional<Top> last_;  // lastTop(), until the layouts change
    // Layouts of the lines drawn lately, made afresh when the width, font or tabs change.
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace ui
