#include "catalog/ShownTitle.h"

#include <QTextBoundaryFinder>

namespace ambrix {

QString boundedTitle(const QString& text)
{
    if (text.size() <= maxTitleLength) {
        return text;
    }
    // Whether a boundary falls before a character depends on what precedes it and on that
    // character alone (a whole surrogate pair), so the limit and two units beyond it suffice.
    const qsizetype window = maxTitleLength + 2;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), window);
    finder.setPosition(maxTitleLength);
    qsizetype cut = finder.isAtBoundary() ? maxTitleLength : finder.toPreviousBoundary();
    if (cut <= 0) {
        // One character longer than the limit (a letter under endless marks): cut inside it,
        // but not between the halves of a surrogate pair.
        cut = maxTitleLength;
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) {
            --cut;
        }
    }
    return text.left(cut);
}

QString committedTitle(const QString& typed, const QString& stored)
{
    if (stored.size() > maxTitleLength && typed == boundedTitle(stored)) {
        return stored;
    }
    return typed;
}

} // namespace ambrix
