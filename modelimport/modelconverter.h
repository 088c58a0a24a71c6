#pragma once

#include "modelimport/convertednames.h"

#include <string>
#include <vector>

// One model of a show's models/ folder brought into the form the scene import reads: the
// file as assimp reads it, adapted (texture v turned to the show's convention, every image
// made an RGBA PNG, each mesh of a node given a node of its own, texture transforms baked
// into the coordinates, the root scaled), written as one assbin file in objects/ and its
// images in textures/. Needs no GL; the program runs it in a helper process
// (quillmoor-convert) so that a malformed model costs only the helper.
struct ConversionJob {
    // The model file, in the show's models/ folder; nothing is read outside that folder.
    std::string source;
    // Where objects/ and textures/ are.
    std::string showFolder;
    float scale = 1.0f;
    // Bone slots the show's other objects leave this model.
    unsigned freeBoneSlots = 7;
    // False: only read the model and its files, to learn its companions; nothing is written.
    bool write = true;
};

struct ConversionResult {
    bool converted = false;
    // The one line the program prints for the model.
    std::string report;
    // Empty, or the second line: what went wrong.
    std::string fault;
    // The files the model refers to that were read (names relative to its folder).
    std::vector<std::string> companions;
    // Distinct bones of the written model's skins.
    unsigned bones = 0;
};

ConversionResult convertModel(const ConversionJob& job);
