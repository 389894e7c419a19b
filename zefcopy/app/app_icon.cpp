/*
 * Renders one SVG at five sizes from 16 to 128 pixels; an unusable SVG gives an empty bundle, a
 * failed size is left out.
 */
#include "app_icon.h"

#include <wx/bmpbndl.h>

#include "app_icon_svg.h"

wxIconBundle AppIcons() {
    wxIconBundle icons;
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(kAppIconSvg, wxSize(16, 16));
    if (!bundle.IsOk())
        return icons;
    for (int size : {16, 32, 48, 64, 128}) {
        wxIcon icon;
        icon.CopyFromBitmap(bundle.GetBitmap(wxSize(size, size)));
        if (icon.IsOk())
            icons.AddIcon(icon);
    }
    return icons;
}
