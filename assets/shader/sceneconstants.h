// Numbers the scene's programs and the C++ that feeds them must agree on, written once: the
// C++ includes this file as a header, the programs through the shader loader's #include.

// The weight offset of a mesh node that is not skinned.
#define QM_NOT_SKINNED 0xFFFFFFFFu
// How far a flag's cloth swings, per unit of distance from its pole.
#define QM_FLAG_WAVE_REACH 0.12
// Below this alpha an alpha-tested material's fragment is discarded.
#define QM_ALPHA_CUT 0.35
// What the GPU's culling knows of a mesh node besides its bounds.
#define QM_CULL_OWN_MATRIX 1u
#define QM_CULL_CUTOUT 2u
// Invocations of the culling program's one workgroup.
#define QM_CULL_GROUP 256
