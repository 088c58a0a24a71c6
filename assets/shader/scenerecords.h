// The records the scene's programs share with the C++, declared once: the C++ includes this
// file as a header (draw/), the programs through the shader loader's #include.
#ifndef QM_SCENE_RECORDS_H
#define QM_SCENE_RECORDS_H

#include "sharedtypes.h"

// Per-object data of the scene program, one per mesh node: record k belongs to draw k.
struct ObjectRecord {
    QM_MAT4 modelMatrix QM_INIT(QM_MAT4(1.0f));
    QM_MAT4 normalMatrix QM_INIT(QM_MAT4(1.0f));
    float twist QM_INIT(0.0f);      // radians about the object's local vertical axis
    float flagPhase QM_INIT(-1.0f); // negative: the object is not a flag
    QM_UINT reserved0 QM_INIT(0u);
    QM_UINT reserved1 QM_INIT(0u);
};

// GL's indexed indirect draw command, as the programs read and write it.
struct DrawCommand {
    QM_UINT count;
    QM_UINT instanceCount;
    QM_UINT firstIndex;
    QM_INT baseVertex;
    QM_UINT baseInstance;
};

// What the GPU's culling knows of a mesh node: its stored bounds, the bones that move it and
// its command of the whole scene.
struct CullNode {
    QM_VEC3 boundsMin QM_INIT(QM_VEC3(0.0f));
    QM_UINT bones QM_INIT(0u); // bit k: bone k weighs on some vertex
    QM_VEC3 boundsMax QM_INIT(QM_VEC3(0.0f));
    QM_UINT flags QM_INIT(0u); // QM_CULL_OWN_MATRIX, QM_CULL_CUTOUT
    QM_UINT count QM_INIT(0u);
    QM_UINT firstIndex QM_INIT(0u);
    QM_INT baseVertex QM_INIT(0);
    QM_UINT reserved QM_INIT(0u);
};

#endif
