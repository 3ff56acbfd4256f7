// The palette view: the 256 colours of the file's palette and of the dyed one side by side, the
// current segment's range marked, and the entry under the mouse named with its RGB565 value.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "kromby/sprite/was_file.h"

class QLabel;

class TPalView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(TPalView)

  public:
    static constexpr int kSwatch = 12;  // pixels per swatch, 16 to a row
    static constexpr int kGap = 16;     // between the two palettes

    // `range` gives the palette window's current segment, or nothing when none is being edited.
    TPalView(const TWasFile& sprite, std::function<std::optional<std::pair<int, int>>()> range,
             QWidget* parent = nullptr);

    // The swatch at a point of the view: which palette (0 the file's, 1 the dyed) and its index.
    static std::optional<std::pair<int, int>> SwatchAt(QPoint p);
    // "index: RGB565 value" of a swatch, as the label shows it.
    QString Describe(int which, int index) const;

    QLabel* Label1;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    const TWasFile& sprite_;
    std::function<std::optional<std::pair<int, int>>()> range_;
};
