// Undo and redo of the colours: every user action that changes the dyed palette or the dye
// scheme becomes one step holding the state before and after it, so undoing restores exactly.
#pragma once

#include <QString>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kromby/scheme/scheme_file.h"
#include "kromby/sprite/was_file.h"

// What the magic palette window adds to a step: its working scheme and what its list shows.
struct PaletteWindowPart {
    DyeSegmentList Work;
    std::vector<std::string> Labels;
    int Segment = -1;
    friend bool operator==(const PaletteWindowPart&, const PaletteWindowPart&) = default;
};

struct EditSnapshot {
    WasPalette Palette{};
    DyeSegmentList Scheme;
    std::optional<PaletteWindowPart> Window;
    friend bool operator==(const EditSnapshot&, const EditSnapshot&) = default;
};

class EditHistory {
  public:
    EditHistory(TWasFile& sprite, DyeSegmentList& scheme) : sprite_(sprite), scheme_(scheme) {}

    QUndoStack Stack;
    // Set by the palette window: its part of the state, read and written back.
    std::function<PaletteWindowPart()> CaptureWindow;
    std::function<void(const PaletteWindowPart&)> RestoreWindow;
    // Set by the main window: shows a restored state.
    std::function<void()> Redraw;

    EditSnapshot Capture() const;
    void Restore(const EditSnapshot& snapshot);

    // Runs `action` as one step named `name`. A step inside a step is part of the outer one. A
    // step that fails half way is still recorded, so undo returns to the state before it.
    template <class F>
    void Step(const QString& name, F&& action) {
        if (depth_ > 0 || restoring_) {
            std::forward<F>(action)();
            return;
        }
        Begin();
        try {
            std::forward<F>(action)();
        } catch (...) {
            End(name);
            throw;
        }
        End(name);
    }
    // A step whose start and end are separate events (a slider drag from press to release).
    void Begin();
    void End(const QString& name);
    bool InStep() const { return depth_ > 0; }
    bool Restoring() const { return restoring_; }

  private:
    TWasFile& sprite_;
    DyeSegmentList& scheme_;
    std::vector<EditSnapshot> open_;
    int depth_ = 0;
    bool restoring_ = false;
};
