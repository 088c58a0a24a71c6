/*
 * Passes showing and drawing on to the overlay, if there is one. Building it comes before drawing
 * and yields the author's requests.
 */
#include "app/showoverlay.h"

#include "log/check.h"

void ShowOverlay::setShown(bool shown)
{
    if (_overlay) {
        _overlay->setShown(shown);
    }
}

OverlayRequests ShowOverlay::draw(const OverlayFeed& feed, float scriptEnd, const std::string& shaderProblem)
{
    QM_CHECK(shown(), "ShowOverlay: the overlay is drawn only while it is shown");
    // Made at the first draw and then kept, so a later `scriptEnd` does not change it. Captured
    // music is preferred over the music files.
    if (!_waveform) {
        _waveform = _capturedMusic ? std::make_unique<Waveform>(*_capturedMusic)
                                   : std::make_unique<Waveform>(_assetRoot, _music, scriptEnd);
    }
    OverlayRequests requests = _overlay->build(feed.state(_waveform.get(), shaderProblem));
    _overlay->draw();
    return requests;
}
