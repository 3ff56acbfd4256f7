/*
 * Draws two 16 by 16 grids of swatches side by side: the sprite's file palette on the left and its
 * working palette on the right, each RGB565 entry widened to 8-bit channels. Entries inside the
 * range the callback returns get a two-tone frame. A label under the grids names the entry under
 * the mouse. The constructor, SwatchAt and paintEvent all place things with kTop, kSide and Left,
 * so the drawn grid and the hit test agree. Before a sprite is loaded the swatches are grey and
 * the label stays empty.
 */
#include "kromby/palette/pal_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kTop = 22;  // room for the two titles
constexpr int kSide = 16 * TPalView::kSwatch;

// Each field is multiplied before it is divided, so the top value reaches 255: red 31 gives
// 31*255/31 = 255, and green 32 gives 8160/63 = 129.
QColor Colour(uint16_t e) {
    return QColor((e >> 11) * 255 / 31, ((e >> 5) & 63) * 255 / 63, (e & 31) * 255 / 31);
}

// Grid 0 starts at x = 8 and grid 1 at x = 8 + 192 + 16 = 216.
int Left(int which) {
    return 8 + which * (kSide + TPalView::kGap);
}

}  // namespace

TPalView::TPalView(const TWasFile& sprite,
                   std::function<std::optional<std::pair<int, int>>()> range, QWidget* parent)
    : QWidget(parent, Qt::Tool), sprite_(sprite), range_(std::move(range)) {
    setObjectName("PalView");
    setWindowTitle(tr("调色板"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    // The width is Left(2) - 16 + 8 = 416, which leaves the same 8-pixel margin on the right as on
    // the left.
    setFixedSize(Left(2) - kGap + 8, kTop + kSide + 30);
    auto* original = new QLabel(tr("原始"), this);
    original->setGeometry(Left(0), 2, kSide, 18);
    auto* dyed = new QLabel(tr("当前"), this);
    dyed->setGeometry(Left(1), 2, kSide, 18);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, kTop + kSide + 6, width() - 16, 20);
}

std::optional<std::pair<int, int>> TPalView::SwatchAt(QPoint p) {
    for (int which = 0; which < 2; ++which) {
        const int x = p.x() - Left(which), y = p.y() - kTop;
        // A point at (30, 50) lies in grid 0 at x 22 and y 28, which is row 2, column 1, so index
        // 33.
        if (x >= 0 && y >= 0 && x < kSide && y < kSide)
            return std::pair{which, y / kSwatch * 16 + x / kSwatch};
    }
    return std::nullopt;
}

QString TPalView::Describe(int which, int index) const {
    const WasPalette& pal = which == 0 ? sprite_.FilePalette() : sprite_.WorkingPalette();
    return tr("%1号: %2")
        .arg(index)
        .arg(QString("%1").arg(pal[size_t(index)], 4, 16, QChar('0')).toUpper());
}

void TPalView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An empty callback marks no range.
    const std::optional<std::pair<int, int>> range = range_ ? range_() : std::nullopt;
    for (int which = 0; which < 2; ++which) {
        const WasPalette& pal = which == 0 ? sprite_.FilePalette() : sprite_.WorkingPalette();
        for (int i = 0; i < 256; ++i) {
            const QRect r(Left(which) + i % 16 * kSwatch, kTop + i / 16 * kSwatch, kSwatch,
                          kSwatch);
            p.fillRect(r, sprite_.Loaded() ? Colour(pal[size_t(i)]) : QColor(Qt::lightGray));
            if (range && i >= range->first && i <= range->second) {
                // A frame in both black and white shows on light and dark colours alike.
                p.setPen(Qt::black);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                p.setPen(Qt::white);
                p.drawRect(r.adjusted(1, 1, -2, -2));
            }
        }
    }
}

void TPalView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<std::pair<int, int>> at = SwatchAt(event->position().toPoint());
    Label1->setText(at && sprite_.Loaded() ? Describe(at->first, at->second) : QString());
}
