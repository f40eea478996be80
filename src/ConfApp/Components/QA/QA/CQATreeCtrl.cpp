/*
 * Answers the tree's custom-draw notifications, which OnCustomDraw passes to CustomDraw stage by
 * stage; the colours take effect only while m_bColoring is not 0.
 */
#include "CQATreeCtrl.h"

#include "KwGdiObjects.h"

CQATreeCtrl::~CQATreeCtrl()
{
    if (m_hObject != nullptr)
        ::DeleteObject(m_hObject);
}

LRESULT CQATreeCtrl::OnCustomDraw(int, LPNMHDR aHeader, BOOL&)
{
    return CustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(aHeader));
}

LRESULT CQATreeCtrl::CustomDraw(NMTVCUSTOMDRAW& aDraw) const
{
    switch (aDraw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Asks for a notification per item; without this answer the item stage below would not
        // arrive.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        if (m_bColoring != 0) {
            const bool selected = (aDraw.nmcd.uItemState & CDIS_SELECTED) != 0;
            // Set before the control paints the item, which then uses these colours. Level 0 is a
            // root item.
            aDraw.clrText = RGB(0, 0, 0);
            if (aDraw.iLevel == 0)
                aDraw.clrTextBk = selected ? kSelectedTop : kTop;
            else
                aDraw.clrTextBk = selected ? kSelectedDeeper : kDeeper;
        }
        return CDRF_DODEFAULT;
    case CDDS_POSTPAINT:
    case CDDS_PREERASE:
    case CDDS_POSTERASE:
    case CDDS_ITEMPOSTPAINT:
    case CDDS_ITEMPREERASE:
    case CDDS_ITEMPOSTERASE:
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        return 0;
    default:
        return CDRF_DODEFAULT;
    }
}
