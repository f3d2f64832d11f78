import QtQuick
import Quno.Kit

// A control icon by name, drawn from the kit's icon font (filled) at the size
// of the given font.
VytIcon {
    property font font
    size: font.pixelSize > 0 ? font.pixelSize : 24
    filled: true
}
