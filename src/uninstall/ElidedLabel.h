#pragma once

#include <QStringList>
#include <QWidget>

namespace ambrix {

// Text cut to the width it gets, at the tail or in the middle ("/Users/…/Caches"). On one line
// by default; a label given more lines wraps the text onto them first (between words where it
// can, anywhere in a word too long for a line) and cuts only the last line at its tail. Its width
// may shrink to nothing; the full text is its tool tip whenever it is cut.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The most lines the text wraps onto (1: no wrapping). More than one wraps at the tail only.
    void setMaximumLineCount(int lines);
    int maximumLineCount() const { return maxLines_; }
    // The lines as drawn at the current width, and the same joined into one text.
    QStringList shownLines() const;
    QString shownText() const;
    // Whether the lines drawn hold the whole text.
    bool showsWholeText() const;
    void setColorRole(QPalette::ColorRole role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;
    void updateToolTip();

    QString text_;
    Qt::TextElideMode mode_;
    int maxLines_ = 1;
    QPalette::ColorRole role_ = QPalette::WindowText;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace ambrix
