// The records the scene's programs share with the C++ (draw/objectrecord.h and the indirect
// command layout), declared once for every program that reads them.

struct ObjectRecord {
    mat4 modelMatrix;
    mat4 normalMatrix;
    float twist;
    float flagPhase;
    uint reserved0;
    uint reserved1;
};

struct DrawCommand {
    uint count;
    uint instanceCount;
    uint firstIndex;
    int baseVertex;
    uint baseInstance;
};
