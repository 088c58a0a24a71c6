/*
 * Times phases of GPU work with timestamp queries, two per phase: phase 1 uses queries 2 and 3.
 * begin() and end() queue a timestamp among the GL commands without waiting; milliseconds() reads
 * both back later. A GL context must be current from construction to destruction.
 */
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <vector>

// A pair of GPU timestamps around a phase, when the driver has them.
class GpuTimer {
public:
    explicit GpuTimer(std::size_t phases)
    {
        // Zero counter bits mean no usable timestamps: no queries are made and marking does
        // nothing.
        GLint bits = 0;
        glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
        _available = bits > 0;
        if (_available) {
            _queries.resize(2 * phases);
            glGenQueries(static_cast<GLsizei>(_queries.size()), _queries.data());
        }
    }
    ~GpuTimer()
    {
        if (!_queries.empty()) {
            glDeleteQueries(static_cast<GLsizei>(_queries.size()), _queries.data());
        }
    }
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;

    bool available() const { return _available; }
    void begin(std::size_t phase) const { mark(2 * phase); }
    void end(std::size_t phase) const { mark(2 * phase + 1); }

    // Waits for the results.
    double milliseconds(std::size_t phase) const
    {
        // Call only when available() is true and both marks were issued. Timestamps are in
        // nanoseconds, hence the division.
        GLuint64 begin = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(_queries[2 * phase], GL_QUERY_RESULT, &begin);
        glGetQueryObjectui64v(_queries[2 * phase + 1], GL_QUERY_RESULT, &end);
        return static_cast<double>(end - begin) / 1.0e6;
    }

private:
    void mark(std::size_t query) const
    {
        if (_available) {
            glQueryCounter(_queries[query], GL_TIMESTAMP);
        }
    }

    bool _available = false;
    std::vector<GLuint> _queries;
};
