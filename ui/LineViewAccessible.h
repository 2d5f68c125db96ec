#pragma once
// What a screen reader reads of a LineView: its whole text by characters and lines, the caret,
// the selection and where each character is drawn (Qt's accessible text interface, which the
// accessibility bus passes on to its clients).
#include <QAccessibleWidget>

class QObject;
class QString;

namespace ui {

class LineView;

class LineViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LineViewAccessible(LineView* view);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LineView* view() const;
};

// The factory that QAccessible asks for LineView's interface (installed by LineView itself).
QAccessibleInterface* LineViewAccessibleFactory(const QString& className, QObject* object);

}  // namespace ui
