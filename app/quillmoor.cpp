#include "app/quillmoor.h"

#include <GL/glew.h>

Quillmoor::Quillmoor(int width, int height, bool fullscreen, int samples)
    : Application(WindowParams{width, height, fullscreen, "Quillmoor", 4, 6, samples})
{
}

Quillmoor::~Quillmoor() = default;

void Quillmoor::init()
{
    glClearColor(0.23f, 0.3f, 0.4f, 1.0f);
}

void Quillmoor::update(float) {}

void Quillmoor::render(float)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
