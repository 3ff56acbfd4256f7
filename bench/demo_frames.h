// The demo sprite's frames drawn on its export canvas, as the image writers' benchmarks take
// them.
#pragma once

#include <vector>

#include "kd/imagewrite/surface.h"
#include "kromby/sprite/was_file.h"

struct DemoFrames {
    ExportCanvas canvas;
    int32_t directions = 0, framesPerDirection = 0;
    std::vector<std::vector<uint8_t>> bgra;  // each frame drawn on the export canvas

    DemoFrames() {
        TWasFile was;
        was.LoadFromFile(KD_DEMO_SPRITE);
        canvas = was.ExportCanvasOf();
        directions = was.DirectionCount();
        framesPerDirection = was.FrameCount();
        for (size_t i = 0; i < was.Frames().size(); ++i) {
            std::vector<uint8_t> px(size_t(canvas.Width) * canvas.Height * 4);
            was.RenderExportFrame(canvas, int32_t(i),
                                  {canvas.Width, canvas.Height, canvas.Width * 4, px.data()});
            bgra.push_back(std::move(px));
        }
    }
    kd::img::BgraView View(size_t i) const {
        return {canvas.Width, canvas.Height, canvas.Width * 4, bgra[i].data()};
    }
    static const DemoFrames& Get() {
        static const DemoFrames frames;
        return frames;
    }
};
