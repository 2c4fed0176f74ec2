/* The control ids of the dialog resource Form1 (form1.rc), shared by the resource script,
   the dialog procedure and the tests. Plain defines: the resource compiler reads this file. */
#ifndef ZUV_PLATFORM_WIN32_FORM1_IDS_H
#define ZUV_PLATFORM_WIN32_FORM1_IDS_H

#define ZUV_FORM1_LABEL1 1001   /* the heading */
#define ZUV_FORM1_LABEL2 1002   /* the web link */
#define ZUV_FORM1_LABEL4 1004   /* the mail link */
#define ZUV_FORM1_TEXT1 1005    /* the description */
#define ZUV_FORM1_COMMAND1 1    /* Exit: IDOK, so Enter presses it; Esc and the close box send IDCANCEL */

#endif
