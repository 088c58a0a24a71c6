#pragma once

#include <stop_token>
#include <string>
#include <vector>

// The show's models/ folder brought in (ModelFolder), each model at its scale from the
// settings' [Models] section (key: the model's file name). Returns the member names whose
// converted files changed or went.
std::vector<std::string> bringInModels(const std::string& showFolder, const std::string& force = {},
                                       const std::stop_token& stop = {});

// quillmoor --add-model FILE [--scale S] [SHOW]: copies FILE and the files it refers to into
// the show's models/ folder, keeps the scale in the settings, and brings the model in at once.
// 0 when it was brought in, 1 otherwise (the lines say why).
int addModel(const std::string& file, const std::string& scale, const std::string& showFolder);
