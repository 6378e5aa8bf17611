// 3-D models and 2-D CAD drawings: the drawing view for a DXF file, the scene for every model.
import Cad2DView from "./model/Cad2DView";
import Model3DView from "./model/Model3DView";
import type { ViewerProps } from "./types";

export default function ModelViewer(props: ViewerProps) {
  return props.doc.format === "cad2d" ? <Cad2DView {...props} /> : <Model3DView {...props} />;
}
