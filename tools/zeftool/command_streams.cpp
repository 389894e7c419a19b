// zeftool streams: the streams of a recording as the conversion engine
// reports them, one a line: index, codec, description.
#include <unistd.h>

#include <cstdio>

#include "args.h"
#include "engine_commands.h"
#include "engine_session.h"
#include "usage.h"

int run_streams(int argc, char** argv) {
    Args args(argc, argv, {}, {"--verbose"});
    if (!args.error().empty()) return refuse_usage("streams", args.error());
    if (args.positional().size() != 1) return refuse_usage("streams", "takes one INPUT");
    EngineSession session(false, args.has("--verbose") ? 1 : 0);
    if (!session.Open(args.positional()[0])) return 2;
    const auto& streams = session.streams();
    for (size_t i = 0; i < streams.size(); ++i)
        std::printf("%zu\t%s\t%s\n", i, streams[i].codec.c_str(), streams[i].description.c_str());
    return 0;
}
