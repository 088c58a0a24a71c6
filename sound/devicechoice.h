#pragma once

// Which output a sound engine may open.
enum class DeviceChoice {
    // The system's default output; without one, a silent output that still plays in real time.
    Automatic,
    // Always the silent real-time output, whatever hardware there is.
    Loopback,
    // No output at all, so the engine cannot start: lets callers exercise their no-sound path.
    None,
};
