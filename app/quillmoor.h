#pragma once

#include "engine/application.h"

// The show. For now it only opens its window and clears it.
class Quillmoor : public Application {
public:
    Quillmoor(int width, int height, bool fullscreen, int samples);
    ~Quillmoor() override;

protected:
    void init() override;
    void update(float dt) override;
    void render(float dt) override;
};
