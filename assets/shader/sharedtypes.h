// The types of the fields the C++ and the programs share, so that a record can be declared
// once for both: GLM's in C++, GLSL's own in a program. A bindless texture handle is one
// 64-bit word to the C++ and two 32-bit words to a program. QM_INIT gives a field its
// starting value in C++; a program's records are only read.
#ifndef QM_SHARED_TYPES_H
#define QM_SHARED_TYPES_H

#ifdef __cplusplus
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

#define QM_MAT4 glm::mat4
#define QM_VEC3 glm::vec3
#define QM_VEC4 glm::vec4
#define QM_UINT std::uint32_t
#define QM_INT std::int32_t
#define QM_HANDLE std::uint64_t
#define QM_INIT(value) = value
#else
#define QM_MAT4 mat4
#define QM_VEC3 vec3
#define QM_VEC4 vec4
#define QM_UINT uint
#define QM_INT int
#define QM_HANDLE uvec2
#define QM_INIT(value)
#endif

#endif
