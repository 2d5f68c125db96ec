#pragma once
// A read-only view of a text held as bytes, lines ended by LF (a CR before it is dropped),
// that lays out only the lines on screen. A report of a million lines opens as fast as one
// of ten: the text is indexed once by its line ends, and a line is decoded (DisplayText) and
// laid out only when it is drawn, selected or hit by the mouse.
//
// The view's lines are the text's lines, except that a line longer than kPieceBytes is cut into
// pieces of at most that many bytes, each a line of the view: a layout costs about the square
// of its length when there is no blank to wrap at, so a 50 MB line would never finish. Pieces
// are cut after a byte below 0x40 where there is one (where DisplayText cuts its stretches
// too, so the pieces decode as the whole line does), else at the start of a UTF-8 character;
// the selected and the whole text join pieces without a line end.
//
// Lines wrap at the view's width, anywhere when there is no blank; a tabbed line's wrapped
// part goes on under the column it was wrapped in, never at the left edge. Tabbed text is laid
// out at least as wide as its columns ask (setTabs): a view narrower than that scrolls
// sideways. The vertical scroll bar counts the view's lines; a line taller than the view
// still scrolls by its display lines.
// A caret is drawn while the view has the focus: arrows, Home/End (of the display line),
// Ctrl+Home/End and PageUp/PageDown move it, with Shift they select; the mouse selects too
// (drag, Shift+click, double click for a word). The view owns nothing but a shared copy of
// the bytes and its layouts.
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QTextOption>
#include <QTimer>
#include <compare>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTextLayout;
class QKeyEvent;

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
    // The most bytes of a line laid out as one (see above).
    static constexpr qsizetype kPieceBytes = 4096;

    explicit LineView(QWidget* parent = nullptr);
    ~LineView() override;

    // Replaces the text (shared, not copied); nothing selected, the view at the top.
    void setText(const QByteArray& bytes);
    void clear();
    bool isEmpty() const { return bytes_.isEmpty(); }

    // Lines are what lies between line ends, long ones cut into pieces; a text ending with a
    // line end has an empty last line, as a text control shows it.
    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()); }
    // Whether a line end follows the line (not so after a piece, nor after the last line).
    bool endsWithLineEnd(qsizetype line) const;
    QByteArrayView lineBytes(qsizetype line) const;
    QString lineText(qsizetype line) const;
    // The whole display text, lines joined by '\n'.
    QString plainText() const;

    // The tab stops of every line, and the distance of those past them; where each column
    // after the first starts (ColumnLefts), the least width to lay lines out at, and the width
    // that holds them whole, taken once the view is narrower than the least and scrolls anyway.
    void setTabs(const QList<QTextOption::Tab>& tabs, qreal distance, const QList<qreal>& columnLefts = {},
                 qreal leastWidth = 0, qreal wholeWidth = 0);
    qreal tabStopDistance() const { return tabStop_; }

    bool hasSelection() const { return anchor_ != caret_; }
    // The selected display text, lines separated by CR LF.
    QString selectedText() const;
    TextPosition caret() const { return caret_; }
    TextPosition anchor() const { return anchor_; }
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

    // Offsets in plainText(), for those who read the text by characters (a screen reader).
    // The first call decodes the whole text once.
    qsizetype characterCount() const;
    qsizetype offsetOf(TextPosition position) const;
    TextPosition positionOfOffset(qsizetype offset) const;
    // The text between two offsets of plainText().
    QString textBetween(qsizetype start, qsizetype end) const;
    // The caret's rectangle at a position in the viewport, when that position is in view.
    std::optional<QRectF> cursorRect(TextPosition position) const;
    // Moves the caret (and the anchor too, unless keepAnchor) and brings it into view.
    void moveCaret(TextPosition to, bool keepAnchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Where a line lies in the bytes, its line end left out.
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    int pageLines() const;
    Top nextDisplayLine(Top at) const;
    Top previousDisplayLine(Top at) const;
    Top displayLineOf(TextPosition position) const;
    std::optional<qreal> displayLineY(Top at) const;
    void ensureVisible(TextPosition position);
    TextPosition stepped(TextPosition from, int key, bool control) const;
    void moveVertically(int lines, bool keepAnchor);
    TextPosition verticallyStepped(TextPosition from, int lines, qreal x) const;
    TextPosition endOf(qsizetype line) const;
    bool moveByKey(const QKeyEvent& event);
    void tellCaretMoved() const;
    qreal textWidth() const;
    int scrollX() const;
    qreal continuationIndent(const QString& text, int start) const;
    void ensureVisibleAcross(TextPosition position);
    void forgetLayouts();
    void updateScrollRange();
    Top lastTop() const;
    void setTop(Top top);
    void onScrollBarMoved(int value);
    void dragTo(QPoint point);
    void autoScroll();
    void selectWordAt(TextPosition position);

    QByteArray bytes_;
    std::vector<Span> lines_;
    QList<QTextOption::Tab> tabs_;
    qreal tabStop_ = 80;
    QList<qreal> columnLefts_;
    qreal leastWidth_ = 0;
    qreal wholeWidth_ = 0;
    Top top_;
    TextPosition anchor_;
    TextPosition caret_;
    bool selecting_ = false;
    bool settingScrollBar_ = false;
    QPoint dragPoint_;
    QTimer dragTimer_;
    int wheelRest_ = 0;                // parts of a wheel notch not yet scrolled
    std::optional<qreal> goalX_;       // where Up and Down aim, during a run of them
    mutable std::optional<Top> last_;  // lastTop(), until the layouts change
    // Where each line starts in plainText(), and the text's length last: made when first asked.
    mutable std::vector<qsizetype> offsets_;
    // Layouts of the lines drawn lately, made afresh when the width, font or tabs change.
    mutable std::unordered_map<qsizetype, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace ui
