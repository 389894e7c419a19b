// zeftool's commands on the conversion engine.
#pragma once

// zeftool streams INPUT
int run_streams(int argc, char** argv);
// zeftool convert INPUT OUTPUT [options]
int run_convert(int argc, char** argv);
