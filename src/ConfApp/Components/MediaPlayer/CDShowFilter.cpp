/*
 * Creates a DirectShow filter, optionally places it in a graph, and looks up its pins. Create and
 * the destructor both go through Destroy, so at most one filter is held. The graph pointer is
 * stored without AddRef, so the graph must outlive this object.
 */
#include "CDShowFilter.h"

CDShowFilter::CDShowFilter(IGraphBuilder* aGraph, const CLSID& aClass) : m_graph(aGraph), m_class(aClass) {}

CDShowFilter::~CDShowFilter()
{
    Destroy();
}

void CDShowFilter::Destroy()
{
    if (m_filter == nullptr)
        return;
    // Only a filter that this object added is removed, and that happens before its reference is
    // dropped.
    if (m_added && m_graph != nullptr)
        m_graph->RemoveFilter(m_filter);
    m_filter->Release();
    m_filter = nullptr;
    m_added = false;
}

bool CDShowFilter::Create(bool aAddToGraph)
{
    Destroy();
    if (CoCreateInstance(m_class, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&m_filter)) != S_OK ||
        m_filter == nullptr) {
        m_filter = nullptr;
        return false;
    }
    if (aAddToGraph) {
        if (m_graph == nullptr || m_graph->AddFilter(m_filter, m_name.c_str()) != S_OK) {
            Destroy();
            return false;
        }
        m_added = true;
    }
    return true;
}

IPin* CDShowFilter::GetPin(bool aInput, int aIndex)
{
    if (m_filter == nullptr)
        return nullptr;
    const PIN_DIRECTION wanted = aInput ? PINDIR_INPUT : PINDIR_OUTPUT;
    int found = 0;
    for (int i = 0; i < m_filter->GetPinCount(); ++i) {
        IPin* pin = m_filter->GetPin(i);
        PIN_DIRECTION direction;
        // The counter moves only for pins of the wanted direction. With pins in, out, in and input
        // index 1, pin 0 raises it to 1 and pin 2 matches.
        if (pin != nullptr && pin->QueryDirection(&direction) == S_OK && direction == wanted && found++ == aIndex)
            return pin;
    }
    return nullptr;
}
