#pragma once

// Resource numbers of the setup program: the window icon and the pictures
// of the form, numbered from ORLISTO_FIRST_PICTURE (100) in the order of the
// form's picture list.
#define ORLISTO_ICON 1
#define ORLISTO_FIRST_PICTURE 100
