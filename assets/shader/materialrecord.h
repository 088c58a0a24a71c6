// The material record the scene's programs read, one per mesh draw, declared once for the C++
// (scene/fragmentdata.h) and the programs.
#ifndef QM_MATERIAL_RECORD_H
#define QM_MATERIAL_RECORD_H

#include "sharedtypes.h"

struct FragmentData {
    QM_VEC4 color QM_INIT(QM_VEC4(0.0f)); // negative: the material is textured
    float specular QM_INIT(0.0f);
    QM_UINT shadow QM_INIT(0u); // 0 or 1
    QM_HANDLE textureHandle QM_INIT(0u);
};

#endif
