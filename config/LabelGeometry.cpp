#include "config/LabelGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace LabelGeometry
{

namespace
{

QRect Grow(const QRect& box, Anchor anchor, const QSize& text)
{
    QRect r = box;
    if (text.width() > r.width()) {
        const int extra = text.width() - r.width();
        switch (anchor) {
        case Anchor::Left: break;
        case Anchor::Right: r.moveLeft(r.left() - extra); break;
        case Anchor::Centre: r.moveLeft(r.left() - extra / 2); break;
        }
        r.setWidth(text.width());
    }
    if (text.height() > r.height()) {
        r.moveTop(r.top() - (text.height() - r.height()) / 2);
        r.setHeight(text.height());
    }
    return r;
}

// Texts whose vertical centres lie within half a line of each other.
bool OneLine(const QRect& a, const QRect& b)
{
    return std::abs(a.center().y() - b.center().y()) * 2 < std::min(a.height(), b.height());
}

// Moves the box so that its text lies inside area; a box that sticks out
// with its text inside stays (nothing of it shows there).
QRect KeepInside(QRect r, const QRect& area, Anchor anchor, const QSize& text)
{
    if (!area.isValid())
        return r;
    const QRect t = TextRect(r, anchor, text);
    if (t.right() > area.right())
        r.translate(area.right() - t.right(), 0);
    else if (t.left() < area.left())
        r.translate(area.left() - t.left(), 0);
    if (t.bottom() > area.bottom())
        r.translate(0, area.bottom() - t.bottom());
    else if (t.top() < area.top())
        r.translate(0, area.top() - t.top());
    return r;
}

bool HasText(const Item& item)
{
    return item.visible && !item.text.isEmpty();
}

// Moves the box along its line until its text is kTextGap clear of every
// region it would cover or touch.
QRect KeepClear(QRect r, Anchor anchor, const QSize& text, const QVector<QRect>& clear)
{
    // Each move passes one region; a region met again is passed again.
    for (int moves = 0; moves <= clear.size(); ++moves) {
        const QRect t = TextRect(r, anchor, text);
        const QRect* met = nullptr;
        for (const QRect& region : clear) {
            if (region.adjusted(-kTextGap, 0, kTextGap, 0).intersects(t)) {
                met = &region;
                break;
            }
        }
        if (!met)
            break;
        const int left = met->left() - kTextGap - 1 - t.right();  // negative: the way left
        const int right = met->right() + kTextGap + 1 - t.left(); // positive: the way right
        int shift = right;
        if (anchor == Anchor::Right || (anchor == Anchor::Centre && -left < right))
            shift = left;
        r.translate(shift, 0);
    }
    return r;
}

}

QRect TextRect(const QRect& box, Anchor anchor, const QSize& text)
{
    int x = box.left();
    if (anchor == Anchor::Right)
        x = box.right() + 1 - text.width();
    else if (anchor == Anchor::Centre)
        x = box.left() + (box.width() - text.width()) / 2;
    const int y = box.top() + (box.height() - text.height()) / 2;
    return QRect(x, y, text.width(), text.height());
}

int PopupWidth(int boxWidth, const QVector<int>& entryWidths)
{
    int width = boxWidth;
    for (int w : entryWidths)
        width = std::max(width, w);
    return width;
}

int ListWidth(int chrome, const QVector<int>& entryWidths)
{
    if (entryWidths.isEmpty())
        return 0;
    return chrome + *std::max_element(entryWidths.cbegin(), entryWidths.cend());
}

QVector<QRect> Fit(const QVector<Item>& items, const QRect& area, const QVector<QRect>& clear)
{
    const int n = items.size();
    QVector<QRect> rects(n);
    QVector<int> before(n, -1);
    for (int i = 0; i < n; ++i) {
        const Item& item = items[i];
        rects[i] = HasText(item) ? Grow(item.box, item.anchor, item.text) : item.box;
        if (!item.behind.isEmpty()) {
            for (int j = 0; j < n; ++j) {
                if (j != i && items[j].name == item.behind)
                    before[i] = j;
            }
        }
    }
    const auto text = [&](int i) { return TextRect(rects[i], items[i].anchor, items[i].text); };

    // Left to right by where the texts start, each label after the one it
    // follows; every label is settled against those settled before it.
    QVector<int> startX(n);
    for (int i = 0; i < n; ++i)
        startX[i] = text(i).left();
    QVector<bool> settled(n, false);
    QVector<int> order;
    for (int round = 0; round < n; ++round) {
        int next = -1;
        for (int pass = 0; pass < 2 && next < 0; ++pass) {
            for (int i = 0; i < n; ++i) {
                if (settled[i])
                    continue;
                // The second pass breaks a circle of labels following each other.
                if (pass == 0 && before[i] >= 0 && !settled[before[i]])
                    continue;
                if (next < 0 || startX[i] < startX[next])
                    next = i;
            }
        }
        settled[next] = true;
        order.push_back(next);
    }

    QVector<int> done;
    for (int i : order) {
        const Item& item = items[i];
        if (before[i] >= 0) {
            const Item& first = items[before[i]];
            const int end = text(before[i]).left() + (first.advance > 0 ? first.advance : first.text.width()) +
                            item.behindGap;
            rects[i].translate(end - text(i).left(), 0);
        }
        if (HasText(item)) {
            // A label placed behind a text keeps that place; others stay
            // inside, and off the parts of the picture that stay visible.
            if (before[i] < 0) {
                rects[i] = KeepInside(rects[i], area, item.anchor, item.text);
                rects[i] = KeepClear(rects[i], item.anchor, item.text, clear);
            }
            // Set apart from every earlier text of the line it meets; moving
            // past one may meet the next, so look again until none is met.
            for (bool moved = true; moved;) {
                moved = false;
                for (int k : done) {
                    if (k == before[i] || !HasText(items[k]))
                        continue;
                    const QRect mine = text(i);
                    const QRect other = text(k);
                    if (!OneLine(mine, other))
                        continue;
                    const int free = other.right() + 1 + kTextGap;
                    if (mine.left() < free && mine.right() >= other.left()) {
                        rects[i].translate(free - mine.left(), 0);
                        moved = true;
                    }
                }
            }
        }
        done.push_back(i);
    }

    // A line of placed labels whose last text would run past the edge of the
    // area moves left as a whole, as far as there is room before it.
    if (area.isValid()) {
        const auto rootOf = [&](int i) {
            for (int steps = 0; before[i] >= 0 && steps < n; ++steps)
                i = before[i];
            return i;
        };
        for (int i : order) {
            if (before[i] < 0 || !HasText(items[i]))
                continue;
            const int overflow = text(i).right() - area.right();
            if (overflow <= 0)
                continue;
            const int root = rootOf(i);
            QVector<int> line;
            for (int k = 0; k < n; ++k) {
                if (rootOf(k) == root)
                    line.push_back(k);
            }
            const QRect first = text(root);
            int room = first.left() - area.left();
            for (int k = 0; k < n; ++k) {
                if (line.contains(k) || !HasText(items[k]))
                    continue;
                const QRect other = text(k);
                if (OneLine(first, other) && other.right() < first.left())
                    room = std::min(room, first.left() - (other.right() + 1 + kTextGap));
            }
            const int shift = std::max(0, std::min(overflow, room));
            for (int k : line)
                rects[k].translate(-shift, 0);
        }
    }
    return rects;
}

}
