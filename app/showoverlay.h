#pragma once

#include "app/overlayfeed.h"
#include "overlay/overlay.h"
#include "overlay/waveform.h"
#include "time/musicplan.h"
#include "time/offlinemix.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

struct GLFWwindow;

// The authoring overlay over the show's picture: hidden until shown, drawn each frame it is,
// with the music's waveform on its timeline. The waveform is worked out when the overlay is
// first drawn: decoding the music for it is wasted on a show that never shows it.
class ShowOverlay {
public:
    ShowOverlay(std::string assetRoot, const MusicPlan& music) : _assetRoot(std::move(assetRoot)), _music(music) {}

    // Makes the overlay, hidden, over `window`.
    void attach(GLFWwindow* window) { _overlay = std::make_unique<Overlay>(window); }
    // Null until attached.
    Overlay* overlay() const { return _overlay.get(); }
    bool shown() const { return _overlay && _overlay->shown(); }
    void setShown(bool shown);
    // The picture's rows the overlay's opaque panel covers; none while it is hidden.
    int coveredRows() const { return shown() ? static_cast<int>(_overlay->coveredHeight()) : 0; }

    // A capture's music, already decoded: the waveform is worked out from it, not the files.
    void useMusic(const OfflineMix& music) { _capturedMusic.emplace(music); }
    // Draws the overlay, shown, with what `feed` gathers of the show, whose script ends at
    // `scriptEnd`; gives back what the author asked for while it was drawn.
    OverlayRequests draw(const OverlayFeed& feed, float scriptEnd, const std::string& shaderProblem);
    // Null until the overlay is first drawn.
    const Waveform* waveform() const { return _waveform.get(); }

private:
    std::string _assetRoot;
    const MusicPlan& _music;
    std::unique_ptr<Overlay> _overlay;
    std::unique_ptr<Waveform> _waveform;
    std::optional<OfflineMix> _capturedMusic;
};
