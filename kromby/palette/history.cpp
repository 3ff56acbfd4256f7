#include "kromby/palette/history.h"

#include <QUndoCommand>

namespace {

class SnapshotStep : public QUndoCommand {
  public:
    SnapshotStep(EditHistory& history, const QString& name, EditSnapshot before, EditSnapshot after)
        : QUndoCommand(name),
          history_(history),
          before_(std::move(before)),
          after_(std::move(after)) {}
    void undo() override { history_.Restore(before_); }
    // The first redo comes from the push, after the change already happened.
    void redo() override {
        if (pushed_) history_.Restore(after_);
        pushed_ = true;
    }

  private:
    EditHistory& history_;
    EditSnapshot before_, after_;
    bool pushed_ = false;
};

}  // namespace

EditSnapshot EditHistory::Capture() const {
    EditSnapshot s{sprite_.GetPalette(), scheme_, std::nullopt};
    if (CaptureWindow) s.Window = CaptureWindow();
    return s;
}

void EditHistory::Restore(const EditSnapshot& snapshot) {
    restoring_ = true;
    sprite_.SetPalette(snapshot.Palette);
    scheme_ = snapshot.Scheme;
    if (snapshot.Window && RestoreWindow) RestoreWindow(*snapshot.Window);
    restoring_ = false;
    if (Redraw) Redraw();
}

void EditHistory::Begin() {
    if (depth_++ == 0) open_.push_back(Capture());
}

void EditHistory::End(const QString& name) {
    if (depth_ == 0 || --depth_ > 0) return;
    EditSnapshot before = std::move(open_.back());
    open_.clear();
    EditSnapshot after = Capture();
    // A step that changed nothing is no step; a sprite that is gone has no colours to restore.
    if (before == after || !sprite_.Loaded()) return;
    Stack.push(new SnapshotStep(*this, name, std::move(before), std::move(after)));
}
