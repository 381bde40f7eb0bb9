#pragma once

// A WAV file as python3's wave module reads it, so that the game's writers are
// checked against a reader of their own.
#include <sstream>
#include <string>
#include <vector>

#include "Platform/AudioTestFiles.h"

namespace AudioTest {

class PythonWave {
public:
    int channels = 0, width = 0, rate = 0, frames = -1;
    std::vector<int> samples;

    // One python3 run for all the files (it is slow to start); a file it
    // cannot read leaves its entry with frames -1.
    static std::vector<PythonWave> read(const std::vector<std::string>& paths)
    {
        const std::string script =
            "import sys, wave, struct\n"
            "for p in sys.argv[1:]:\n"
            "    w = wave.open(p, 'rb')\n"
            "    n = w.getnframes()\n"
            "    d = w.readframes(n)\n"
            "    print(w.getnchannels(), w.getsampwidth(), w.getframerate(), n)\n"
            "    print(' '.join(str(v) for v in struct.unpack('<%dh' % (len(d) // 2), d)))\n";
        std::string command = "python3 -c \"" + script + "\"";
        for (const std::string& p : paths) command += " '" + p + "'";
        std::istringstream in(runCommand(command + " 2>&1"));
        std::vector<PythonWave> waves;
        std::string header;
        std::string values;
        while (std::getline(in, header) && std::getline(in, values)) {
            PythonWave wave;
            std::istringstream(header) >> wave.channels >> wave.width >> wave.rate >> wave.frames;
            std::istringstream samples(values);
            int v;
            while (samples >> v) wave.samples.push_back(v);
            waves.push_back(wave);
        }
        waves.resize(paths.size());
        return waves;
    }

    static PythonWave read(const std::string& path) { return read(std::vector<std::string>{path})[0]; }
};

} // namespace AudioTest
