// The one component a host page mounts to show a file: the viewer chosen from the file name,
// the core's units merged with the viewer's, the unit strip, the mark-up overlay on the unit
// being shown, and the annotations kept through the host's store.
import { Suspense, useCallback, useEffect, useMemo } from "react";

import { AnnotationLayer } from "./annotation/AnnotationLayer";
import { useAnnotations } from "./annotation/useAnnotations";
import type { RenderSize, TovalenAnnotation, TovalenDocument } from "./document-model";
import type { TovalenHost } from "./host-adapter";
import { usePanelDocument } from "./panel/usePanelDocument";
import { UnitSwitcher } from "./UnitSwitcher";
import { detectFormat, failurePrefix, loadViewer } from "./viewers/registry";
import { ViewerBoundary } from "./viewers/ViewerFailure";

export interface TovalenPanelProps {
  host: TovalenHost;
  path: string;
  fileName: string;
  onAnnotationsChange?: (annotations: TovalenAnnotation[], doc: TovalenDocument | undefined) => void;
  hideSendButton?: boolean;
  readOnly?: boolean;
  focusUnitId?: string;
  focusText?: string;
}

export function TovalenPanel({
  host,
  path,
  fileName,
  onAnnotationsChange,
  hideSendButton,
  readOnly,
  focusUnitId,
  focusText,
}: TovalenPanelProps) {
  const format = useMemo(() => detectFormat(fileName), [fileName]);
  // One lazily loading component per format: a new record never re-creates the viewer.
  const Viewer = useMemo(() => loadViewer(format), [format]);
  const { bytes, fileSize, doc, err, activeUnitId, setActiveUnitId, onUnitsResolved } = usePanelDocument(host, path, format);
  const { annotations, persistError, storeNotice, addAnnotation, removeAnnotation, exportText } = useAnnotations(host, doc);
  // Asked once per showing of a file: the host may make each address a preview of its own.
  const srcUrl = useMemo(() => (bytes === undefined ? undefined : host.getSrcUrl?.(path)), [host, path, bytes]);

  useEffect(() => {
    if (focusUnitId && doc?.units.some((unit) => unit.id === focusUnitId)) setActiveUnitId(focusUnitId);
  }, [focusUnitId, doc, setActiveUnitId]);

  useEffect(() => {
    onAnnotationsChange?.(annotations, doc);
  }, [annotations, doc, onAnnotationsChange]);

  const renderOverlay = useCallback(
    (unitId: string, _size: RenderSize) =>
      readOnly ? null : (
        <AnnotationLayer
          unitId={unitId}
          annotations={annotations.filter((a) => a.unitId === unitId)}
          onAdd={addAnnotation}
          onRemove={removeAnnotation}
        />
      ),
    [annotations, addAnnotation, removeAnnotation, readOnly],
  );

  const openExternal = useMemo(
    () => (host.openExternal ? () => host.openExternal!(path) : undefined),
    [host, path],
  );

  const leftOut = useMemo(
    () => (host.leftOut && srcUrl ? () => host.leftOut!(srcUrl) : undefined),
    [host, srcUrl],
  );

  if (err !== undefined) return <div className="p-3 text-xs text-red-400">打开失败：{err}</div>;
  if (bytes === undefined || doc === undefined) return <div className="p-3 text-xs text-gray-400">加载中…</div>;

  const sendText = exportText();
  const showSend = sendText !== undefined && host.sendToAgent !== undefined && !hideSendButton;
  return (
    <div className="flex h-full min-h-0 flex-col">
      {[storeNotice, persistError].map(
        (text) =>
          text && (
            <div key={text} className="border-b border-amber-500/30 bg-amber-500/10 px-3 py-1 text-[11px] text-amber-300">
              {text}
            </div>
          ),
      )}
      {doc.units.length > 1 && <UnitSwitcher units={doc.units} activeUnitId={activeUnitId} onChange={setActiveUnitId} />}
      {focusUnitId && focusText && (
        <div className="border-b border-white/10 px-3 py-1 text-xs">
          已定位到 <span className="font-mono text-amber-400">{focusUnitId}</span>：
          <mark className="bg-amber-400 text-black">{focusText}</mark>
        </div>
      )}
      <div className="relative flex min-h-0 flex-1 flex-col">
        <ViewerBoundary prefix={failurePrefix(format)}>
          <Suspense fallback={<div className="p-3 text-xs text-gray-400">渲染中…</div>}>
            <Viewer
              doc={doc}
              bytes={bytes}
              fileSize={fileSize}
              srcUrl={srcUrl}
              activeUnitId={activeUnitId}
              onUnitsResolved={onUnitsResolved}
              renderOverlay={renderOverlay}
              openExternal={openExternal}
              leftOut={leftOut}
            />
          </Suspense>
        </ViewerBoundary>
      </div>
      {showSend && (
        <div className="border-t border-white/10 p-2">
          <button
            type="button"
            onClick={() => void host.sendToAgent!(sendText).catch(() => undefined)}
            className="w-full rounded bg-blue-600 py-1.5 text-xs text-white"
          >
            发给终端 Agent（{annotations.length} 条标注）
          </button>
        </div>
      )}
    </div>
  );
}
