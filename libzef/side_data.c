// Side data types as plain numbers, where an enumeration holds any int.
#include "side_data.h"

uint8_t* zef_packet_new_side_data(AVPacket* pkt, int type, size_t size) {
    return av_packet_new_side_data(pkt, (enum AVPacketSideDataType)type, size);
}

int zef_side_data_type(const AVPacketSideData* sd) { return (int)sd->type; }
